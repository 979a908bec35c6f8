// The page that leads the browser to the address: the same on every system.
#include "browser.h"

std::string redirect_page(const std::string& address) {
    return "<!DOCTYPE html>\n"
           "<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" + address + "\">\n"
           "<title>quarn-studio</title></head>\n"
           "<body><p>Opening <a href=\"" + address + "\">quarn-studio</a>&hellip;</p></body></html>\n";
}
