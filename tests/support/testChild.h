// Bodies that a test runs in a fresh copy of its own test program: registered by name and run by
// the shared test main, instead of the tests, when NOZZLE_TEST_CHILD names one. They are not test
// cases, so a normal run neither counts nor runs them.
#pragma once

#include <map>
#include <string>

namespace testchild {

using Body = int (*)();

inline std::map<std::string, Body>& bodies() {
  static std::map<std::string, Body> registered;
  return registered;
}

struct Registrar {
  Registrar(const char* name, Body body) { bodies()[name] = body; }
};

constexpr const char* kVariable = "NOZZLE_TEST_CHILD";

}  // namespace testchild

// TEST_CHILD_BODY(functionName, "name") { ...; return exitStatus; }
#define TEST_CHILD_BODY(function, name)                                        \
  static int function();                                                       \
  static const ::testchild::Registrar function##Registrar_(name, &function); \
  static int function()
