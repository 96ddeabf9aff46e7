#include "KMain.h"

int main(int argc, char* argv[])
{
    KMain app(argc, argv);
    app.init();
    return 0;
}
