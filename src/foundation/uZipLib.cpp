/*
 * Binds libzip's functions at run time, by exported name, into one table of pointers that the rest
 * of the program calls through ZipLib(). The table's field types are taken from zip.h. A field
 * added to TZipApi needs its own line in the list below, or it keeps its null default.
 */
#include "foundation/uZipLib.h"

#include "foundation/uLateLib.h"

const TZipApi& ZipLib()
{
    // A function-local static is constructed on the first call only, and C++ guarantees that
    // threads arriving together wait for that one construction. Later calls go straight to the
    // same object.
    static TLateApi<TZipApi> s_oApi("libzip.so.4", QStringLiteral("Reading and writing ZIP archives and workbooks"),
                                    [](TLateLib& ALib, TZipApi& VApi) {
                                        // The string picks the symbol and the field supplies the
                                        // type, and the compiler cannot compare the two. Both must
                                        // name the same function, or a call would go through a
                                        // wrong signature.
                                        ALib.Get("zip_close", VApi.zip_close);
                                        ALib.Get("zip_discard", VApi.zip_discard);
                                        ALib.Get("zip_error_fini", VApi.zip_error_fini);
                                        ALib.Get("zip_error_init_with_code", VApi.zip_error_init_with_code);
                                        ALib.Get("zip_error_strerror", VApi.zip_error_strerror);
                                        ALib.Get("zip_fclose", VApi.zip_fclose);
                                        ALib.Get("zip_file_add", VApi.zip_file_add);
                                        ALib.Get("zip_fopen_index", VApi.zip_fopen_index);
                                        ALib.Get("zip_fread", VApi.zip_fread);
                                        ALib.Get("zip_get_name", VApi.zip_get_name);
                                        ALib.Get("zip_get_num_entries", VApi.zip_get_num_entries);
                                        ALib.Get("zip_name_locate", VApi.zip_name_locate);
                                        ALib.Get("zip_open", VApi.zip_open);
                                        ALib.Get("zip_set_file_compression", VApi.zip_set_file_compression);
                                        ALib.Get("zip_source_buffer", VApi.zip_source_buffer);
                                        ALib.Get("zip_source_file", VApi.zip_source_file);
                                        ALib.Get("zip_source_free", VApi.zip_source_free);
                                        ALib.Get("zip_stat", VApi.zip_stat);
                                        ALib.Get("zip_stat_index", VApi.zip_stat_index);
                                        ALib.Get("zip_stat_init", VApi.zip_stat_init);
                                        ALib.Get("zip_strerror", VApi.zip_strerror);
                                    });
    return s_oApi.Get();
}
