// quenlor-config: --help and --version, otherwise the editor.
#include "editor/editor.h"

int main(int argc, char** argv) {
    if (int code = runInfoOption(argc, argv); code >= 0) return code;
    return runEditor(argc, argv);
}
