// A tiny shared library for the module tests: one exported C function.
extern "C" int OrvaneModuleFixtureAnswer() { return 42; }
