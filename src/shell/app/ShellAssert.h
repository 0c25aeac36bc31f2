#pragma once
// The platform's assertion handler as the shell uses it: a broken precondition (a launch
// order a subclass broke, a bad orientation code) is reported as an error and the call goes
// on with its failure value.
void ShellAssertionFailure(const char* message);
