#include "probes/jpeg_decode.h"

#ifdef VANTRELO_HAVE_JPEG

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace vantrelo {
namespace {

// What one decoder's coefficient buffers (a progressive file keeps the whole picture's)
// may take: past it the decoder gives up, and the file is not checked.
constexpr long kMostDecoderMemory = 256L << 20;

// The file's bytes, fed to the decoder through the walk's reader.
struct ReaderSource {
    jpeg_source_mgr manager;  // first, so that the decoder's pointer is this one's
    WalkReader* reader;
    std::uint64_t next;  // the distance of the next bytes to feed
    std::uint64_t end;
    JOCTET bytes[16384];
};

// An end of image where the bytes end, as libjpeg's own sources give one, with its warning.
constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void StartSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr info) {
    auto* source = reinterpret_cast<ReaderSource*>(info->src);
    const std::uint64_t left = source->end - source->next;
    const auto count = static_cast<std::size_t>(left < sizeof source->bytes ? left : sizeof source->bytes);
    if (count == 0 || !source->reader->Read(source->next, source->bytes, count)) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->manager.next_input_byte = kEndOfImage;
        source->manager.bytes_in_buffer = sizeof kEndOfImage;
        source->next = source->end;
        return TRUE;
    }
    source->next += count;
    source->manager.next_input_byte = source->bytes;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

void SkipSource(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<ReaderSource*>(info->src);
    while (count > 0) {
        const auto inBuffer = static_cast<long>(source->manager.bytes_in_buffer);
        if (count <= inBuffer) {
            source->manager.next_input_byte += count;
            source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
            return;
        }
        count -= inBuffer;
        source->manager.bytes_in_buffer = 0;
        // Past the buffer: on in the file without reading what lies between.
        const auto skip = static_cast<std::uint64_t>(count);
        if (skip <= source->end - source->next) {
            source->next += skip;
            count = 0;
        }
        FillSource(info);
    }
}

void EndSource(j_decompress_ptr) {}

// The decoder's complaints: the first is kept, and ends the decoding.
struct Complaints {
    jpeg_error_mgr manager;  // first, as for the source
    std::jmp_buf failed;
    DecodeCheck* check;
    const ReaderSource* source;
};

// Messages about a file's metadata, not its picture: the picture still decodes whole.
bool AboutMetadata(int code) {
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM;
}

// Errors that say what this build or this machine cannot do, not what is wrong with the file.
bool CannotDecode(int code) {
    switch (code) {
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_SOF_UNSUPPORTED:
        case JERR_BAD_PRECISION:
        case JERR_NO_BACKING_STORE:
        case JERR_OUT_OF_MEMORY:
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
        case JERR_EMPTY_IMAGE:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_NOTIMPL:
            return true;
        default:
            return false;
    }
}

void Keep(j_common_ptr info) {
    auto* complaints = reinterpret_cast<Complaints*>(info->err);
    DecodeCheck& check = *complaints->check;
    if (check.verdict == DecodeCheck::Verdict::Faulty) return;
    const int code = info->err->msg_code;
    if (info->is_decompressor == 0) return;
    const ReaderSource* source = complaints->source;
    const std::uint64_t unread = reinterpret_cast<j_decompress_ptr>(info)->src->bytes_in_buffer;
    // The fed end of image is no byte of the file.
    const std::uint64_t fed = source->manager.next_input_byte >= kEndOfImage &&
                                      source->manager.next_input_byte <= kEndOfImage + 2
                                  ? 0
                                  : unread;
    check.verdict = DecodeCheck::Verdict::Faulty;
    check.complaint = code;
    check.parameters[0] = info->err->msg_parm.i[0];
    check.parameters[1] = info->err->msg_parm.i[1];
    check.complaintAt = source->next - fed;
}

void OnError(j_common_ptr info) {
    auto* complaints = reinterpret_cast<Complaints*>(info->err);
    if (CannotDecode(info->err->msg_code) &&
        complaints->check->verdict != DecodeCheck::Verdict::Faulty) {
        complaints->check->verdict = DecodeCheck::Verdict::NotChecked;
    } else {
        Keep(info);
    }
    std::longjmp(complaints->failed, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0 || AboutMetadata(info->err->msg_code)) return;  // traces, not warnings
    Keep(info);
    std::longjmp(reinterpret_cast<Complaints*>(info->err)->failed, 1);
}

// The decoding itself, apart: nothing here may need a destructor, since a complaint leaves
// it by a long jump.
void Decode(jpeg_decompress_struct& info, Complaints& complaints, DecodeCheck& check) {
    if (setjmp(complaints.failed) != 0) return;
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    info.mem->max_memory_to_use = kMostDecoderMemory;
    jpeg_start_decompress(&info);
    const auto width = static_cast<JDIMENSION>(info.output_width * static_cast<unsigned>(info.output_components));
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width,
                                                static_cast<JDIMENSION>(info.rec_outbuf_height));
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(info.rec_outbuf_height));
    }
    jpeg_finish_decompress(&info);
    check.verdict = DecodeCheck::Verdict::Clean;
}

}  // namespace

bool CanDecodeJpeg() {
    return true;
}

DecodeCheck DecodeJpeg(WalkReader& reader, std::uint64_t size) {
    DecodeCheck check;
    ReaderSource source{};
    source.manager.init_source = StartSource;
    source.manager.fill_input_buffer = FillSource;
    source.manager.skip_input_data = SkipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = EndSource;
    source.reader = &reader;
    source.end = size;
    Complaints complaints{};
    complaints.check = &check;
    complaints.source = &source;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&complaints.manager);
    complaints.manager.error_exit = OnError;
    complaints.manager.emit_message = OnMessage;
    jpeg_create_decompress(&info);
    info.src = &source.manager;
    Decode(info, complaints, check);
    jpeg_destroy_decompress(&info);
    if (reader.Stopped()) return {};
    return check;
}

std::string DecodeComplaintText(const DecodeCheck& check) {
    if (check.verdict != DecodeCheck::Verdict::Faulty) return {};
    jpeg_error_mgr manager{};
    jpeg_std_error(&manager);
    jpeg_common_struct common{};
    common.err = &manager;
    manager.msg_code = check.complaint;
    manager.msg_parm.i[0] = check.parameters[0];
    manager.msg_parm.i[1] = check.parameters[1];
    char text[JMSG_LENGTH_MAX];
    (*manager.format_message)(&common, text);
    return text;
}

}  // namespace vantrelo

#else  // no libjpeg: nothing is checked

namespace vantrelo {

bool CanDecodeJpeg() {
    return false;
}

DecodeCheck DecodeJpeg(WalkReader&, std::uint64_t) {
    return {};
}

std::string DecodeComplaintText(const DecodeCheck&) {
    return {};
}

}  // namespace vantrelo

#endif
