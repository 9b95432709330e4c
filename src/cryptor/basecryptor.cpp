#include "basecryptor.h"

namespace pemora {

// Defined here so that the class's vtable is emitted in one object file only.
BaseFileCryptor::~BaseFileCryptor() = default;

} // namespace pemora
