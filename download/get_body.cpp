#include "download/get_body.h"

#include <string>

#include "download/cache_buster.h"
#include "platform/failure.h"

namespace hostwick {

Text GetBody(DownloadServices services, TextView Url) {
  const Text address = RequestAddress(Url, CacheBustingNumber(services.random.NextSingle()));
  const HttpResponse response = services.http.Get(address);
  // An error page decoded as the list would be merged into the hosts file.
  if (!response.Succeeded()) {
    throw Failure::HttpStatus(response.status, L"The server answered HTTP status " +
                                       std::to_wstring(response.status) + L" for " + address +
                                       L"; the hosts file was not changed.");
  }
  return BytesToBstr(services.decoder, response.body, L"UTF-8");
}

}  // namespace hostwick
