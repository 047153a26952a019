// Built with nothing but include/ on the path: the public header needs no
// header of the source tree's own folders.
#include <zopl/zopl.h>

int zoplHeaderAloneDeclares() {
  return sizeof(zopl::ScriptRun) + sizeof(zopl::Context);
}
