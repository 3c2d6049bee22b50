// The System Overview's diagnostic page of the process and its refresh.
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"

#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"

DiagnosticPageUpdate& applscrDiagnosticPage() {
  static DiagnosticPageUpdate page;
  return page;
}

void applscrDiagnosticPageUpdate() { applscrDiagnosticPage().update(); }
