// Field-data text from arbitrary bytes: reading never fails and never reads past the input
// (AddressSanitizer sees to that, as the input buffer is exactly its size), the records account
// for exactly the bytes read, and what was read is written and read back the same.

#include "FuzzCheck.h"
#include "items/FieldData.h"

#include <cstdio>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFieldDataReading reading =
        ReadFieldData(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    qsizetype consumed = 0;
    std::vector<TFieldRecord> nonEmpty;
    for (const TFieldRecord& record : reading.records) {
        consumed += kFieldRecordHeadBytes + record.value.size();
        if (!record.value.isEmpty())
            nonEmpty.push_back(record);
    }
    check(consumed == reading.readBytes, "records account for the bytes read");
    check(reading.readBytes <= qsizetype(size), "nothing read past the end");
    check(reading.truncated == (reading.readBytes < qsizetype(size)), "a damaged end is reported");
    const TFieldDataReading again = ReadFieldData(WriteFieldData(reading.records));
    check(!again.truncated && again.records == nonEmpty, "what was read is written back the same");
    return 0;
}
