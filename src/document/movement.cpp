// Scrolling. The full movement commands build on this.
#include "document/movement.h"

#include "document/buffer.h"

void scrollView(i64 delta) {
    clampCursor();
    gTop += delta;
    if (gTop > lastRow()) gTop = lastRow();
    if (gTop < 0) gTop = 0;
}
