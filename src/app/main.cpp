#include <iostream>

int main() {
    std::cout << "nimbletrace-receiver: the receiver service is not built yet\n";
    return 0;
}
