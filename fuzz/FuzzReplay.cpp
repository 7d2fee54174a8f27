// Replays fuzz inputs through a target's entry point without libFuzzer, so that every
// build (gcc included) runs the corpora and the regression inputs as an ordinary test.
// Arguments are files or folders; a folder's files run in name order. A folder that does
// not exist counts as empty; none of the arguments existing is an error.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool runFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // An empty vector's data() may be null; libFuzzer always passes a valid pointer.
    static const std::uint8_t none = 0;
    const auto *data = bytes.empty() ? &none : reinterpret_cast<const std::uint8_t *>(bytes.data());
    LLVMFuzzerTestOneInput(data, bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    bool anyExists = false;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            anyExists = true;
            std::vector<fs::path> inFolder;
            for (const auto &entry : fs::directory_iterator(arg))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (fs::exists(arg, ec)) {
            anyExists = true;
            files.push_back(arg);
        }
    }
    if (!anyExists) {
        std::fprintf(stderr, "replay: none of the given inputs exists\n");
        return 2;
    }
    int failed = 0;
    for (const fs::path &file : files) {
        if (!runFile(file))
            ++failed;
    }
    std::printf("replay: %zu inputs run\n", files.size());
    return failed == 0 ? 0 : 1;
}
