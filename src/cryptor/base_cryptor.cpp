#include "base_cryptor.h"

namespace pemora {

// Defined here so that the class's vtable is emitted in one object file only.
BaseFileCryptor::~BaseFileCryptor() = default;

} // namespace pemora
