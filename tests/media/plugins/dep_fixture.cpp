// A library that a test plug-in imports, to see where the loader looks for it.
extern "C" __declspec(dllexport) int TrvDepValue() { return 42; }
