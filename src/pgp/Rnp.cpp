#include "pgp/Rnp.h"

namespace kivo::rnp {

void check(rnp_result_t result, const char* what) {
    if (result != RNP_SUCCESS)
        throw EPGPError(QStringLiteral("OpenPGP: %1 failed (RNP error 0x%2)")
                            .arg(QLatin1String(what))
                            .arg(qulonglong(result), 8, 16, QLatin1Char('0')),
                        result);
}

Ffi::Ffi() {
    check(rnp_ffi_create(&ffi_, RNP_KEYSTORE_GPG, RNP_KEYSTORE_GPG), "creating a keyring");
}

Ffi::~Ffi() {
    rnp_ffi_destroy(ffi_);
}

KeyHandle& KeyHandle::operator=(KeyHandle&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void KeyHandle::reset() noexcept {
    if (handle_)
        rnp_key_handle_destroy(handle_);
    handle_ = nullptr;
}

MemoryInput::MemoryInput(QByteArrayView data) {
    // RNP refuses a null buffer even for no data; an empty view may have none.
    static const uint8_t none = 0;
    const auto* bytes = data.isEmpty() ? &none : reinterpret_cast<const uint8_t*>(data.data());
    check(rnp_input_from_memory(&input_, bytes, size_t(data.size()), /*do_copy=*/false), "reading key data");
}

MemoryOutput::MemoryOutput() {
    check(rnp_output_to_memory(&output_, 0), "writing key data");
}

MemoryOutput::~MemoryOutput() {
    uint8_t* buffer = nullptr;
    size_t length = 0;
    if (rnp_output_memory_get_buf(output_, &buffer, &length, /*do_copy=*/false) == RNP_SUCCESS && buffer)
        rnp_buffer_clear(buffer, length);
    rnp_output_destroy(output_);
}

QByteArray MemoryOutput::take() {
    uint8_t* buffer = nullptr;
    size_t length = 0;
    check(rnp_output_memory_get_buf(output_, &buffer, &length, /*do_copy=*/false), "writing key data");
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(length));
    if (buffer)
        rnp_buffer_clear(buffer, length);
    return bytes;
}

}  // namespace kivo::rnp
