#pragma once
// From now on, every open and stat of a .wav or .mp3 file whose path starts with dir is held ms first
// (0: none).
#ifdef __cplusplus
extern "C" {
#endif
void SlowOpensUnder(const char* dir, int ms);
#ifdef __cplusplus
}
#endif
