// Fuzzes TKorvoProto with the Portan harness; the define must precede the include, which otherwise
// sets 0.
#define FUZZ_KORVO 1
#include "portan_fuzz.cpp"
