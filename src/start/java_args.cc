#include "start/java_args.h"

namespace launcher {

std::vector<std::string> javaArguments(const AppConf& conf) {
  const TavoApplicationSection& app = conf.TavoApplication;
  std::vector<std::string> args;
  args.reserve(app.JvmOpts.size() + 5 + app.ApplicationArguments.size());
  args.insert(args.end(), app.JvmOpts.begin(), app.JvmOpts.end());
  args.push_back("-jar");
  args.push_back(app.PlatformBootstrap);
  args.push_back(conf.BaseDir);
  args.push_back(app.PlatformUpdateUrl);
  args.push_back(app.ApplicationUpdateUrl);
  args.insert(args.end(), app.ApplicationArguments.begin(), app.ApplicationArguments.end());
  return args;
}

std::string formatList(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ' ';
    text += items[i];
  }
  text += ']';
  return text;
}

std::string announcementLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = "run ";
  line.append(program);
  line += ' ';
  line += formatList(args);
  return line;
}

}  // namespace launcher
