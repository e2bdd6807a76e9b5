// Loaded by name in the loader's tests.
extern "C" int ZTestAnswer() { return 42; }
