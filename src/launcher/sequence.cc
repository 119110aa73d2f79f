#include "launcher/sequence.h"

namespace launcher {

std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out) {
  if (argv.size() < 2) {
    out("read conf \n");
    out(std::string(kNoConfigurationText) + "\n");
    return -1;
  }
  const std::string& confPath = argv[1];
  out("read conf " + confPath + "\n");

  Result<AppConf> conf = phases.readConf(confPath);
  if (!conf) {
    out(conf.error().text + "\n");
    return -1;
  }

  if (conf->Update.RollUpdate) {
    PhaseOutcome rolled = phases.runUpdateRoll(*conf, out);
    if (rolled.ends()) return *rolled.exitStatus;
  }

  const std::vector<std::string> forwarded(argv.begin() + 2, argv.end());
  PhaseOutcome started = phases.startApplication(*conf, forwarded, out);
  if (started.ends()) return *started.exitStatus;
  return 0;
}

}  // namespace launcher
