// Writing the child's command line so that the Windows argument splitting
// (as entry/split_command_line does it) gives back exactly the intended
// arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// One argument as it stands on a command line: "" for an empty text,
// enclosed in double quotes when it holds a space or tab, a double quote
// escaped with a backslash and the backslashes before it (and, when
// enclosed, those at the end) doubled.
std::string quoteArgument(std::string_view arg);

// The program text and the arguments, each quoted, joined by single blanks.
std::string quoteCommandLine(std::string_view program, const std::vector<std::string>& args);

// Batch programs. Windows runs a .bat or .cmd file through cmd.exe, which
// reads a command line by rules of its own: outside double quotes & | < > ^
// ( ) end or redirect the command, "%NAME%" is replaced by a variable's
// value inside quotes too, and a line break ends the command. So the start
// runs cmd.exe itself, with command extensions on, delayed expansion ("!")
// and AutoRun commands off, and quotes each argument so that cmd.exe passes
// it on as it stands and the program that the batch file hands it to reads
// it back by the rules of quoteArgument.

// Why `arg` cannot reach a batch program as one literal argument, or
// nullptr: "holds a line break" (CR or LF: cmd.exe ends the command there)
// or "holds a double quote" (cmd.exe and the program behind the batch file
// would pair quotes differently).
const char* batchArgumentProblem(std::string_view arg);

// One argument for a batch program, for which batchArgumentProblem found
// nothing. An argument that is empty, ends with a backslash, or holds any
// character other than an ASCII letter, an ASCII digit and
// # $ * + - . / : ? @ \ _ is enclosed in double quotes, a run of
// backslashes at its end doubled before the closing quote. Every '%' is
// written as "%%cd:~,%": cmd.exe keeps the first '%' and expands
// "%cd:~,%" to nothing (an empty part of the current directory's name), so
// no "%NAME%" in the text is ever expanded.
std::string quoteBatchArgument(std::string_view arg);

// The command line that runs the batch program `script` through cmd.exe
// with `args`: cmd.exe /e:ON /v:OFF /d /c ""<script>" <args>", the script's
// '%' written as in quoteBatchArgument and each argument quoted by it. cmd.exe
// drops the outer pair of quotes. Neither `script` nor any argument may have
// a batchArgumentProblem.
std::string batchCommandLine(std::string_view script, const std::vector<std::string>& args);

}  // namespace launcher
