// A program with the tool's launcher check (host/tool/launcher_check.cpp)
// and nothing else: it says "ran" when the check let it run, and the
// launcher it goes back to otherwise says something else (see
// launcher_check.sh).
#include <stdio.h>

int main() {
  puts("ran");
  return 0;
}
