// The System Overview's diagnostic page of the process and its refresh.
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"

#include "apps/corrimal/applscr/applscrState.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"

DiagnosticPageUpdate& applscrDiagnosticPage() { return applscrState().diagnosticPage; }

void applscrDiagnosticPageUpdate() { applscrDiagnosticPage().update(); }
