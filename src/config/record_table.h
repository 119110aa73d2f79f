// The tables of the configuration record: for each record type, its keys
// in record order with the kind of value and the member each one fills. The
// record filling and the walk over the record's texts both read them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/appconf.h"
#include "config/fill_record.h"

namespace launcher::record_table {

// Where a key's value goes: a member of record type R. The member's type
// decides how the value is read.
template <class R>
using Member =
    std::variant<std::string R::*, bool R::*, std::vector<std::string> R::*, std::uint32_t R::*,
                 UpdateSection R::*, TavoApplicationSection R::*, LauncherSection R::*>;

// One key of record type R: a row of the record's table.
template <class R>
struct Field {
  std::string_view key;
  ConfValueKind kind;
  Member<R> member;
};

constexpr Field<AppConf> kAppConfFields[] = {
    {"baseDir", ConfValueKind::Text, &AppConf::BaseDir},
    {"update", ConfValueKind::Section, &AppConf::Update},
    {"tavoApplication", ConfValueKind::Section, &AppConf::TavoApplication},
    {"launcher", ConfValueKind::Section, &AppConf::Launcher},
};

constexpr Field<UpdateSection> kUpdateFields[] = {
    {"rollUpdate", ConfValueKind::Flag, &UpdateSection::RollUpdate},
    {"cleanAfterUpdate", ConfValueKind::Flag, &UpdateSection::CleanAfterUpdate},
    {"deferWhileInUse", ConfValueKind::Flag, &UpdateSection::DeferWhileInUse},
    {"restartExitCode", ConfValueKind::ExitCode, &UpdateSection::RestartExitCode},
};

constexpr Field<TavoApplicationSection> kApplicationFields[] = {
    {"javaExecutable", ConfValueKind::Text, &TavoApplicationSection::JavaExecutable},
    {"jvmOpts", ConfValueKind::TextList, &TavoApplicationSection::JvmOpts},
    {"platformBootstrap", ConfValueKind::Text, &TavoApplicationSection::PlatformBootstrap},
    {"platformUpdateUrl", ConfValueKind::Text, &TavoApplicationSection::PlatformUpdateUrl},
    {"applicationUpdateUrl", ConfValueKind::Text, &TavoApplicationSection::ApplicationUpdateUrl},
    {"applicationArguments", ConfValueKind::TextList,
     &TavoApplicationSection::ApplicationArguments},
    {"forwardArguments", ConfValueKind::Flag, &TavoApplicationSection::ForwardArguments},
    {"userOptionsFile", ConfValueKind::Text, &TavoApplicationSection::UserOptionsFile},
};

constexpr Field<LauncherSection> kLauncherFields[] = {
    {"failureMessage", ConfValueKind::Text, &LauncherSection::FailureMessage},
    {"supportUrl", ConfValueKind::Text, &LauncherSection::SupportUrl},
    {"logFile", ConfValueKind::Text, &LauncherSection::LogFile},
};

// What the filling knows of each record type: its tag, the name that
// value errors give it, and its table.
template <class R>
struct RecordInfo {
  ConfRecord record;
  std::string_view name;
  std::span<const Field<R>> fields;
};

template <class R>
constexpr RecordInfo<R> kRecordInfo = {};
template <>
constexpr RecordInfo<AppConf> kRecordInfo<AppConf> = {ConfRecord::AppConf, "AppConf",
                                                      kAppConfFields};
template <>
constexpr RecordInfo<UpdateSection> kRecordInfo<UpdateSection> = {ConfRecord::UpdateSection,
                                                                  "UpdateSection", kUpdateFields};
template <>
constexpr RecordInfo<TavoApplicationSection> kRecordInfo<TavoApplicationSection> = {
    ConfRecord::TavoApplicationSection, "TavoApplicationSection", kApplicationFields};
template <>
constexpr RecordInfo<LauncherSection> kRecordInfo<LauncherSection> = {
    ConfRecord::LauncherSection, "LauncherSection", kLauncherFields};

// Calls `f` with std::type_identity of the record type that `record` names.
template <class F>
decltype(auto) forRecord(ConfRecord record, F&& f) {
  switch (record) {
    case ConfRecord::UpdateSection:
      return f(std::type_identity<UpdateSection>{});
    case ConfRecord::TavoApplicationSection:
      return f(std::type_identity<TavoApplicationSection>{});
    case ConfRecord::LauncherSection:
      return f(std::type_identity<LauncherSection>{});
    case ConfRecord::AppConf:
      break;
  }
  return f(std::type_identity<AppConf>{});
}

// The kind of value that a member of type T takes.
template <class T>
constexpr ConfValueKind kindOf() {
  if constexpr (std::is_same_v<T, std::string>) return ConfValueKind::Text;
  if constexpr (std::is_same_v<T, bool>) return ConfValueKind::Flag;
  if constexpr (std::is_same_v<T, std::vector<std::string>>) return ConfValueKind::TextList;
  if constexpr (std::is_same_v<T, std::uint32_t>) return ConfValueKind::ExitCode;
  return ConfValueKind::Section;
}

// The record that a member of type T fills, for a section.
template <class T, class R>
constexpr std::optional<ConfRecord> sectionOf(T R::*) {
  if constexpr (kindOf<T>() == ConfValueKind::Section) return kRecordInfo<T>.record;
  return std::nullopt;
}

// Whether every row's kind is the kind of its member, and the rows fit the
// bits of Frame::done.
template <class R>
constexpr bool rowsFit() {
  const auto fields = kRecordInfo<R>.fields;
  bool fit = fields.size() <= 32;
  for (const Field<R>& f : fields) {
    fit &= std::visit([](auto m) { return kindOf<std::remove_reference_t<decltype(R{}.*m)>>(); },
                      f.member) == f.kind;
  }
  return fit;
}
static_assert(rowsFit<AppConf>() && rowsFit<UpdateSection>() && rowsFit<TavoApplicationSection>() &&
              rowsFit<LauncherSection>());

}  // namespace launcher::record_table
