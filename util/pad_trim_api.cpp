// Exported calls of pad and trim.
#include "frame/api_call.h"
#include "util/pad_trim.h"

using namespace zai;

void zaiVXPad(const char* String, int32_t BufferLength, char* Buffer, int32_t* Compcode,
              int32_t* Reason) {
  TraceParam string, length, buffer;
  runExported(api::kPad, Compcode, Reason, [&](TraceList& t) {
    t.in(string = inString("String", String), length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer));
  }, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(buffer, Buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    ByteView counted;
    if (String != nullptr) counted = c.readableString(string, String, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (!c.ok()) return;
    zaiPadString(String, Buffer, BufferLength);
    if (counted.size() > BufferLength) c.codes().warn(ZAI_RC_STRING_TRUNCATED);
  });
}

void zaiVXTrim(int32_t BufferLength, const char* Buffer, char* String, int32_t* Compcode,
               int32_t* Reason) {
  TraceParam length, buffer, string;
  runExported(api::kTrim, Compcode, Reason, [&](TraceList& t) {
    t.in(length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer));
    t.out(string = outString("String", String));
  }, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.failIf(BufferLength > 0 && Buffer == nullptr, ZAI_RC_BUFFER_ADDRESS);
    c.readableBytes(buffer, Buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.writableBuffer(string, String, int64_t{BufferLength} + 1, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (c.ok()) zaiTrimBuffer(Buffer, BufferLength, String);
  });
}
