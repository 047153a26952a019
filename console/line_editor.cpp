#include "console/line_editor.h"

namespace zopl {

Text editLine(ConsoleDevice&, ConsoleWriter&, KeyReader&) {
  return Text();
}

}  // namespace zopl
