/*
 * Turns the path in a compile-time macro into a QString.
 */
#include "TestPaths.h"

QString TestSourceDir()
{
    return QStringLiteral(BRELV_TEST_SOURCE_DIR);
}
