// Runs the `bernoulli` command in-process on two temporary files and returns
// what it wrote: for the command's own tests and those of its methods.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"

namespace bzt {

struct outcome {
  int status;
  std::string out, err;
};

inline std::string read_all(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// The command with the given arguments (the program name is added).
inline outcome command(std::vector<std::string> args) {
  args.insert(args.begin(), "bernoulli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = bz::bernoulli_command(static_cast<int>(args.size()), argv.data(), out, err);
  outcome r{status, read_all(out), read_all(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace bzt
