#pragma once
// RNP, the one OpenPGP library of the program, through handles that free what they hold: the
// library object (one keyring of public and secret keys), key handles, memory inputs and outputs
// and the buffers RNP hands out. Every failing call becomes an EPGPError carrying RNP's result
// code, so that callers recognise a failure by code and never by its text.
//
// Secrets: what RNP writes into a memory output is copied out and the output's buffer cleared
// (rnp_buffer_clear) before RNP frees it. No value of a key ever goes into a message.
//
// RNP writes its own diagnostics (which packet it could not read, and where) to the standard error
// stream; they never hold key material.
//
// Thread: one library object and its handles are used by one thread at a time.

#include "shell/KivoError.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kivo {

class EPGPError : public EKivoError {
public:
    EPGPError(const QString& message, rnp_result_t code) : EKivoError(message), code_(code) {}
    // RNP's result code (rnp_err.h: RNP_ERROR_BAD_FORMAT, RNP_ERROR_BAD_PARAMETERS, …).
    rnp_result_t code() const { return code_; }

private:
    rnp_result_t code_;
};

namespace rnp {

// Throws EPGPError "OpenPGP: <what> failed (RNP error 0x…)" unless `result` is RNP_SUCCESS.
void check(rnp_result_t result, const char* what);

// A text RNP allocated (rnp_buffer_destroy).
class Text {
public:
    Text() = default;
    ~Text() { rnp_buffer_destroy(text_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    char** out() { return &text_; }
    const char* get() const { return text_; }
    QString toString() const { return text_ ? QString::fromUtf8(text_) : QString(); }

private:
    char* text_ = nullptr;
};

// One library object: a public and a secret keyring, both in the format of GnuPG's keyrings.
class Ffi {
public:
    Ffi();
    ~Ffi();
    Ffi(const Ffi&) = delete;
    Ffi& operator=(const Ffi&) = delete;
    rnp_ffi_t get() const { return ffi_; }

private:
    rnp_ffi_t ffi_ = nullptr;
};

class KeyHandle {
public:
    KeyHandle() = default;
    explicit KeyHandle(rnp_key_handle_t handle) : handle_(handle) {}
    ~KeyHandle() { reset(); }
    KeyHandle(KeyHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    KeyHandle& operator=(KeyHandle&& other) noexcept;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    rnp_key_handle_t get() const { return handle_; }
    rnp_key_handle_t* out() {
        reset();
        return &handle_;
    }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    void reset() noexcept;
    rnp_key_handle_t handle_ = nullptr;
};

// Reads `data` without copying it: the bytes must outlive the input.
class MemoryInput {
public:
    explicit MemoryInput(QByteArrayView data);
    ~MemoryInput() { rnp_input_destroy(input_); }
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    rnp_input_t get() const { return input_; }

private:
    rnp_input_t input_ = nullptr;
};

class MemoryOutput {
public:
    MemoryOutput();
    ~MemoryOutput();
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;
    rnp_output_t get() const { return output_; }
    // A copy of what was written; the output's own buffer is cleared.
    QByteArray take();

private:
    rnp_output_t output_ = nullptr;
};

}  // namespace rnp
}  // namespace kivo
