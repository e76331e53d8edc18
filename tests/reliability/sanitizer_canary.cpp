// Proof that the sanitizer build fails a test on a report instead of
// printing it and carrying on. Each mode commits one fault and then exits
// with 0; CTest expects the run to fail.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile kept = nullptr;

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    volatile int one = 1;
    if (std::strcmp(argv[1], "signed-overflow") == 0) {
        volatile int big = INT_MAX;
        const int sum = big + one; // undefined behaviour
        std::printf("%d\n", sum);
    } else if (std::strcmp(argv[1], "heap-overflow") == 0) {
        char* block = static_cast<char*>(std::malloc(8));
        std::memset(block, 0, 8);
        std::printf("%d\n", block[7 + one]); // one past the end
        std::free(block);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        kept = std::malloc(64);
        kept = nullptr;
    } else {
        return 2;
    }
    return 0;
}
