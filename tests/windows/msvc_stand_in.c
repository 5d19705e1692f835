/* One stand-in for vswhere.exe, cl.exe and lib.exe, told apart by the name
 * it runs under, for scripts/test-msvc. Each run appends its path, its
 * arguments and the INCLUDE it saw to the file ZEL_FAKE_LOG names, and
 * writes what the real tool would be asked for: vswhere prints ZEL_FAKE_VS,
 * cl an empty COFF object for the architecture its folder is named after
 * (bin\HostX\x64, x86 or arm64), lib an empty archive. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int write_file(const char* path, const void* bytes, size_t size) {
  FILE* file = fopen(path, "wb");
  if (!file || fwrite(bytes, 1, size, file) != size || fclose(file) != 0) {
    fprintf(stderr, "stand-in: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

/* The COFF Machine of an architecture folder's name. */
static unsigned machine(const char* folder) {
  if (_stricmp(folder, "x86") == 0) return 0x14c;
  if (_stricmp(folder, "arm64") == 0) return 0xaa64;
  return 0x8664;
}

int main(int argc, char** argv) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 3;
  char* name = strrchr(self, '\\') + 1;
  const char* log_path = getenv("ZEL_FAKE_LOG");
  const char* include = getenv("INCLUDE");
  FILE* log = log_path ? fopen(log_path, "a") : NULL;
  if (log) {
    fprintf(log, "RUN %s\n", self);
    for (int i = 1; i < argc; i++) fprintf(log, "ARG %s\n", argv[i]);
    fprintf(log, "INCLUDE %s\n", include ? include : "(unset)");
    fclose(log);
  }
  if (_stricmp(name, "vswhere.exe") == 0) {
    const char* installation = getenv("ZEL_FAKE_VS");
    if (installation && *installation) printf("%s\r\n", installation);
    return 0;
  }
  if (_stricmp(name, "lib.exe") == 0 || _stricmp(name, "llvm-lib.exe") == 0) {
    for (int i = 1; i < argc; i++)
      if (strncmp(argv[i], "/OUT:", 5) == 0) return write_file(argv[i] + 5, "!<arch>\n", 8);
    fprintf(stderr, "stand-in lib: no /OUT:\n");
    return 2;
  }
  /* cl.exe or clang-cl.exe */
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "/?") == 0) {
      printf("stand-in for %s\n", name);
      return 0;
    }
  /* clang-cl finds the headers itself; cl only through INCLUDE. */
  if (!include && _stricmp(name, "cl.exe") == 0) {
    fprintf(stderr, "cl : Command line error D8050 : INCLUDE is not set (stand-in)\n");
    return 2;
  }
  name[-1] = '\0';
  const char* folder = strrchr(self, '\\') + 1;
  unsigned char header[20] = {0};
  header[0] = (unsigned char)(machine(folder) & 0xff);
  header[1] = (unsigned char)(machine(folder) >> 8);
  const char *source = NULL, *object = NULL;
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "/Fo", 3) == 0)
      object = argv[i] + 3;
    else if (argv[i][0] != '/')
      source = argv[i];
  }
  FILE* input = source ? fopen(source, "rb") : NULL;
  if (!input || !object) {
    fprintf(stderr, "stand-in cl: no source to read or no /Fo\n");
    return 2;
  }
  fclose(input);
  return write_file(object, header, sizeof header);
}
