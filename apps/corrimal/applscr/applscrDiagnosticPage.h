// The System Overview's diagnostic page of the process: the one set of error-line records the alarm handler, the start completion and the error navigation change, and its refresh.
#pragma once

class DiagnosticPageUpdate;

// Held by the application's state; values come from the process-wide Dunmere client. Main event
// thread only.
DiagnosticPageUpdate& applscrDiagnosticPage();
// Sends the page's changed records to the VT (nothing while its updates are off).
void applscrDiagnosticPageUpdate();
