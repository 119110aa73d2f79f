#include "start/java_args.h"

namespace launcher {
namespace {

// Appends each of `texts` with the role "<name> <position>", counted from 1.
void appendNumbered(std::vector<JavaArgument>& args, const std::string& name,
                    const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    args.push_back({name + ' ' + std::to_string(i + 1), texts[i]});
  }
}

}  // namespace

std::vector<JavaArgument> composeJavaArguments(const AppConf& conf,
                                               const std::vector<UserOption>& userOptions,
                                               const std::vector<std::string>& forwarded) {
  const TavoApplicationSection& app = conf.TavoApplication;
  std::vector<JavaArgument> args;
  args.reserve(app.JvmOpts.size() + userOptions.size() + 5 + app.ApplicationArguments.size() +
               forwarded.size());
  appendNumbered(args, "jvmOpts", app.JvmOpts);
  for (const UserOption& option : userOptions) {
    args.push_back({"userOptionsFile line " + std::to_string(option.line), option.text});
  }
  args.push_back({"", "-jar"});
  args.push_back({"platformBootstrap", app.PlatformBootstrap});
  args.push_back({"baseDir", conf.BaseDir});
  args.push_back({"platformUpdateUrl", app.PlatformUpdateUrl});
  args.push_back({"applicationUpdateUrl", app.ApplicationUpdateUrl});
  appendNumbered(args, "applicationArguments", app.ApplicationArguments);
  if (app.ForwardArguments) appendNumbered(args, "forwarded", forwarded);
  return args;
}

std::string argumentLabel(std::size_t index, const JavaArgument& arg) {
  std::string label = "argument " + std::to_string(index + 1);
  if (!arg.role.empty()) label += " (" + arg.role + ")";
  return label;
}

std::vector<std::string> argumentTexts(const std::vector<JavaArgument>& args) {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const JavaArgument& arg : args) texts.push_back(arg.text);
  return texts;
}

std::vector<std::string> javaArguments(const AppConf& conf) {
  return argumentTexts(composeJavaArguments(conf, {}, {}));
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
