// Prints the YAML reader's event stream for a file, one event a line, in
// the notation of the public YAML test suite. Exits 0, or prints the events
// before the error and then the error text and exits 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "config/yaml/event_format.h"
#include "config/yaml/parser.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yaml_events FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "yaml_events: cannot open %s\n", argv[1]);
    return 2;
  }
  std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  launcher::yaml::Parser parser(input);
  launcher::yaml::Event event;  // filled again for each event
  std::string out;
  for (;;) {
    if (!parser.next(event)) {
      std::cout << out << parser.error().text << "\n";
      return 1;
    }
    out += launcher::yaml::formatEvent(event) + "\n";
    if (event.type == launcher::yaml::EventType::StreamEnd) break;
  }
  std::cout << out;
  return 0;
}
