// A program with one deliberate fault per argument, built only into the sanitizer build: the
// SanitizerTest runs it with the tests' settings and checks that each fault ends it with the
// sanitizers' exit status and a report. It keeps a build that lost its sanitizer flags or settings
// (no report, a report that lets the program go on, or a status a test takes for success) from
// passing as checked.
//
//     sanitizer-probe FAULT    (use-after-free, heap-overflow, leak, signed-overflow, shift,
//                               returned-local, float-cast, or none for a clean run)

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Values the compiler cannot see through, so that every fault happens at run time.
volatile int kOne = 1;
volatile int kLarge = 0x7fffffff;
volatile int kShift = 40;
volatile double kHuge = 1e20;
void* volatile kKept = nullptr;
int* volatile kReturnedLocal = nullptr;

int useAfterFree() {
    int* volatile values = new int[4]{1, 2, 3, 4};
    delete[] values;
    return values[kOne];
}

int heapOverflow() {
    int* values = new int[4]{1, 2, 3, 4};
    const int past = values[4 + kOne - 1];
    delete[] values;
    return past;
}

int leak() {
    kKept = std::malloc(64);
    std::memset(kKept, 0, 64);
    kKept = nullptr;  // the last pointer to the block is gone
    return 0;
}

int signedOverflow() {
    const int large = kLarge;
    return large + kOne;
}

int shift() {
    return kOne << kShift;
}

__attribute__((noinline)) void keepLocal() {
    int local[4] = {1, 2, 3, 4};
    kReturnedLocal = local;
    kOne = local[kOne];
}

int returnedLocal() {
    keepLocal();
    return kReturnedLocal[kOne];
}

int floatCast() {
    return static_cast<int>(kHuge);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(
            "usage: sanitizer-probe FAULT (use-after-free, heap-overflow, leak, signed-overflow, shift,\n"
            "       returned-local, float-cast or none)\n",
            stderr);
        return 2;
    }
    const char* fault = argv[1];
    int result = 0;
    if (std::strcmp(fault, "use-after-free") == 0)
        result = useAfterFree();
    else if (std::strcmp(fault, "heap-overflow") == 0)
        result = heapOverflow();
    else if (std::strcmp(fault, "leak") == 0)
        result = leak();
    else if (std::strcmp(fault, "signed-overflow") == 0)
        result = signedOverflow();
    else if (std::strcmp(fault, "shift") == 0)
        result = shift();
    else if (std::strcmp(fault, "returned-local") == 0)
        result = returnedLocal();
    else if (std::strcmp(fault, "float-cast") == 0)
        result = floatCast();
    else if (std::strcmp(fault, "none") != 0)
        return 2;
    // Reached only when the fault went unnoticed (or there was none): the status says so.
    std::printf("no finding (%d)\n", result);
    return 0;
}
