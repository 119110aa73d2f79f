#include "launcher/sequence.h"

#include <optional>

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

// One launch from the first line to the status.
std::int32_t runLaunchPass(const std::vector<std::string>& argv, const LaunchPhases& phases,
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

}  // namespace

std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out, const MonotonicMs& clock,
                               std::optional<LaunchFailure>* failure) {
  // What the pass that ran last asked for, and how long its application ran
  // (unset when none was started).
  std::uint32_t restartCode = 0;
  std::optional<std::uint64_t> ranMs;
  LaunchPhases pass = phases;
  pass.readConf = [&](const std::string& confPath) {
    Result<AppConf> conf = phases.readConf(confPath);
    restartCode = conf ? conf->Update.RestartExitCode : 0;
    return conf;
  };
  pass.startApplication = [&](const AppConf& conf, const std::vector<std::string>& forwarded,
                              const LineWriter& lines) {
    const std::uint64_t startedAt = clock();
    PhaseOutcome started = phases.startApplication(conf, forwarded, lines);
    ranMs = clock() - startedAt;
    return started;
  };
  for (bool restarted = false;; restarted = true) {
    restartCode = 0;
    ranMs.reset();
    if (failure != nullptr) failure->reset();
    const std::int32_t status = runLaunchPass(argv, pass, out, failure);
    const bool asksAgain =
        ranMs && restartCode != 0 && static_cast<std::uint32_t>(status) == restartCode;
    if (!asksAgain || (restarted && *ranMs < kRestartRepeatMs)) return status;
  }
}

std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out, std::optional<LaunchFailure>* failure) {
  return runLaunchSequence(
      argv, phases, out, [] { return std::uint64_t{0}; }, failure);
}

}  // namespace launcher
