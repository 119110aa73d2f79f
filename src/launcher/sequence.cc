#include "launcher/sequence.h"

namespace launcher {
namespace {

void noteFailure(std::optional<LaunchFailure>* failure, const AppConf* conf,
                 std::string_view detail) {
  if (failure == nullptr) return;
  *failure = LaunchFailure{conf == nullptr ? std::nullopt : std::optional(conf->Launcher),
                           std::string(detail)};
}

void notePhaseFailure(std::optional<LaunchFailure>* failure, const AppConf& conf,
                      const PhaseOutcome& outcome) {
  if (outcome.failure) noteFailure(failure, &conf, *outcome.failure);
}

}  // namespace

std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out, std::optional<LaunchFailure>* failure) {
  if (argv.size() < 2) {
    out("read conf \n");
    out(std::string(kNoConfigurationText) + "\n");
    noteFailure(failure, nullptr, kNoConfigurationText);
    return -1;
  }
  const std::string& confPath = argv[1];
  out("read conf " + confPath + "\n");

  Result<AppConf> conf = phases.readConf(confPath);
  if (!conf) {
    out(conf.error().text + "\n");
    noteFailure(failure, nullptr, conf.error().text);
    return -1;
  }

  if (conf->Update.RollUpdate) {
    PhaseOutcome rolled = phases.runUpdateRoll(*conf, out);
    notePhaseFailure(failure, *conf, rolled);
    if (rolled.ends()) return *rolled.exitStatus;
  }

  const std::vector<std::string> forwarded(argv.begin() + 2, argv.end());
  PhaseOutcome started = phases.startApplication(*conf, forwarded, out);
  notePhaseFailure(failure, *conf, started);
  if (started.ends()) return *started.exitStatus;
  return 0;
}

}  // namespace launcher
