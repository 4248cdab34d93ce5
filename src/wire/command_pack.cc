/* The request argument that goes through value packing, the one appender that needs the packers. */
#include "wire/command.h"

#include "pack/pack.h"

bool kelvoRespCmdCatZVal(rrc *req, const kelvoPackOptions *opts, zval *value)
{
    kelvoPackResult packed;
    const bool packs = kelvoPackTmp(&packed, opts, value);
    if (packs)
        kelvoRespCmdCatZStr(req, packed.str);
    kelvoPackRelease(&packed);
    return packs;
}
