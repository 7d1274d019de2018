/*
 * Gives each protocol object's request, reply and temporary buffers their starting capacities.
 */
#include "uCvtProto.h"

TCvtProto::TCvtProto()
{
    m_rOutData.SetCapacity(128);
    m_rInBody.SetCapacity(64);
    m_rTempBuf.SetCapacity(64);
}
