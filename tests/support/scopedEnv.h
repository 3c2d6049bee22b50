// Sets (or unsets) environment variables for one test and puts back what was there before at its end.
#pragma once

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

class ScopedEnv {
public:
  ScopedEnv() = default;
  ScopedEnv(const char* name, const char* value) { set(name, value); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // The last change first, so a variable changed twice ends as it was before the first.
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
      if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
      else unsetenv(it->name.c_str());
    }
  }
  // A null value unsets the variable.
  void set(const char* name, const char* value) {
    const char* old = getenv(name);
    mSaved.push_back(Saved{name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }

private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> mSaved;
};
