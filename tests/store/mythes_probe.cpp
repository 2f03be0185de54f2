// mythes_probe IDX DAT WORD...: looks each word up with the MyThes library, as
// LibreOffice's thesaurus does, and prints what it finds, one meaning a line:
//
//   WORD: N
//   <tab>DEFINITION|SYNONYM|SYNONYM...

#include <cstdio>
#include <cstring>

#include <mythes.hxx>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: mythes_probe IDX DAT WORD...\n", stderr);
        return 2;
    }
    MyThes thesaurus(argv[1], argv[2]);
    std::printf("encoding: %s\n", thesaurus.get_th_encoding() ? thesaurus.get_th_encoding() : "");
    for (int i = 3; i < argc; ++i) {
        mentry *meanings = nullptr;
        const int count = thesaurus.Lookup(argv[i], int(std::strlen(argv[i])), &meanings);
        std::printf("%s: %d\n", argv[i], count);
        for (int m = 0; m < count; ++m) {
            std::printf("\t%s", meanings[m].defn);
            for (int k = 0; k < meanings[m].count; ++k)
                std::printf("|%s", meanings[m].psyns[k]);
            std::printf("\n");
        }
        thesaurus.CleanUpAfterLookup(&meanings, count);
    }
    return 0;
}
