// The widget tests' message catalogue: the default text domain bound to the catalogues built for the tests, in a language the test picks; everything is put back at the end.
#pragma once

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#ifndef UTWIDGET_TEST_LOCALE_DIR
#error "UTWIDGET_TEST_LOCALE_DIR names the folder of the test catalogues"
#endif

namespace widgettest {

class TCatalogue {
public:
  explicit TCatalogue(const char* language) {
    const char* old = setlocale(LC_MESSAGES, nullptr);
    m_oldLocale = old != nullptr ? old : "C";
    // The catalogue is looked up only outside the plain C locale; C.UTF-8 is always there.
    setlocale(LC_MESSAGES, "C.UTF-8");
    bindtextdomain("utwidget_test", UTWIDGET_TEST_LOCALE_DIR);
    bind_textdomain_codeset("utwidget_test", "UTF-8");
    use(language);
  }
  ~TCatalogue() {
    unsetenv("LANGUAGE");
    textdomain("messages");
    setlocale(LC_MESSAGES, m_oldLocale.c_str());
  }
  TCatalogue(const TCatalogue&) = delete;
  TCatalogue& operator=(const TCatalogue&) = delete;

  // Another language from the next look-up on (setting the domain again empties the cache).
  void use(const char* language) {
    setenv("LANGUAGE", language, 1);
    textdomain("utwidget_test");
  }

private:
  std::string m_oldLocale;
};

}  // namespace widgettest
