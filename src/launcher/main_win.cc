// Entry point of the Windows launcher (placeholder until the launch
// sequence lands).
#include <windows.h>

int main() { ExitProcess(static_cast<UINT>(-1)); }
