// Writes the fuzz target's seed corpus into the folder given: random messages read into bags
// and written out again by the library's own writer, from bags with and without list form.
#include <cstdio>
#include <string>
#include <vector>

#include "pcf_random.h"
#include "zai.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int count = std::stoi(argv[2]);
  int written = 0;
  for (int seed = 1; seed <= count; seed++) {
    zai::test::PcfRandom random(static_cast<uint32_t>(seed));
    zai::test::PcfBuilder m = random.message(seed % 7 + 1, seed % 4);
    int32_t bag = ZAI_NO_BAG, cc = 0, rc = 0, length = 0;
    zaiVXCreateBag(seed % 2 == 0 ? ZAI_OPT_LIST_FORM : ZAI_OPT_NONE, &bag, &cc, &rc);
    zaiVXBufferToBag(ZAI_NO_BAG, m.size(), m.data(), bag, &cc, &rc);
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, 0, nullptr, &length, &cc, &rc);
    std::vector<unsigned char> out(static_cast<size_t>(length > 0 ? length : 0));
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, out.data(), &length, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
    if (length <= 0) continue;
    std::string path = folder + "/writer-" + std::to_string(seed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(out.data(), 1, static_cast<size_t>(length), f);
    std::fclose(f);
    written++;
  }
  std::printf("%d messages written to %s\n", written, folder.c_str());
  return written > 0 ? 0 : 1;
}
