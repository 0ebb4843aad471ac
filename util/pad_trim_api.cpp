// Exported calls of pad and trim.
#include "frame/api_call.h"
#include "util/pad_trim.h"

using namespace zai;

void zaiVXPad(const char* String, int32_t BufferLength, char* Buffer, int32_t* Compcode,
              int32_t* Reason) {
  TraceParam string = inString("String", String), length = inValue("BufferLength", BufferLength);
  TraceParam buffer = outBuffer("Buffer", Buffer);
  runExported(api::kPad, {&string, &length}, {&buffer}, Compcode, Reason, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    ByteView counted;
    if (String != nullptr) counted = c.readableString(string, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (!c.ok()) return;
    zaiPadString(String, Buffer, BufferLength);
    if (counted.size() > BufferLength) c.codes().warn(ZAI_RC_STRING_TRUNCATED);
  });
}

void zaiVXTrim(int32_t BufferLength, const char* Buffer, char* String, int32_t* Compcode,
               int32_t* Reason) {
  TraceParam length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer);
  TraceParam string = outString("String", String);
  runExported(api::kTrim, {&length, &buffer}, {&string}, Compcode, Reason, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.failIf(BufferLength > 0 && Buffer == nullptr, ZAI_RC_BUFFER_ADDRESS);
    c.readableBytes(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.writableBuffer(string, int64_t{BufferLength} + 1, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (c.ok()) zaiTrimBuffer(Buffer, BufferLength, String);
  });
}
