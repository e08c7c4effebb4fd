// The Windows module entry point. The filter has no per-process or
// per-thread set-up of its own: every notification is acknowledged and
// nothing else happens.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason,
                               LPVOID reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return TRUE;
}

#endif
