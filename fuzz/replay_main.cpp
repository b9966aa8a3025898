// Runs a fuzz target's entry point once on every file under the folders given, without libFuzzer:
// the committed seeds and the saved inputs of past findings stay harmless in every test build.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> contentOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int argument = 1; argument < argc; ++argument) {
        const std::filesystem::path folder(argv[argument]);
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::vector<std::uint8_t> input = contentOf(entry.path());
            std::cout << entry.path().string() << '\n' << std::flush;
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++replayed;
        }
    }
    // No input at all means the folders moved, not that everything passed.
    if (replayed == 0) {
        std::cerr << "no inputs found\n";
        return 1;
    }
    std::cout << replayed << " inputs replayed\n";
    return 0;
}
