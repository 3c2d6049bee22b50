// Corrimal's stop flag and termination signals: the first SIGINT or SIGTERM asks the program to
// stop in order, a second one aborts it at once.
//
// The flag is a lock-free atomic, the handler writes its line with write() and a byte into a
// pipe, and a watcher thread turns that byte into the empty event, which wakes the event pump
// (posting is not safe inside a signal handler). The watcher is a thread, so it starts only
// after detaching: a forked daemon keeps the forking thread alone.
#pragma once

// Installs HandleControlC for the signal (empty mask, no flags). On failure prints "setting up
// termination signal" with the system's error text and ends the process with exit code 1.
void setupTerminationSignals(int signalNumber);
// The handler: aborts when a stop was asked for already, else sets the stop flag and writes
// "<product>: HandleControlC( <n> )" to standard output.
void HandleControlC(int signalNumber);

// The stop flag; set by the handler and by a failed start.
bool corrimalStopRequested();
void corrimalRequestStop();
// Back to the start state (tests).
void corrimalClearStop();

// The watcher that wakes the event pump after a signal; stop joins it.
void corrimalStartSignalWatcher();
void corrimalStopSignalWatcher();
