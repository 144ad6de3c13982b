// The resource picker's side of the online image library: the list it shows,
// and the uploads, network images and SVG icons it adds. Each addition is
// chosen once the list is loaded again, unless the picker has left the node
// it was made for meanwhile (a new turn): the image still lands in the
// library and the user is told.
import { ref } from 'vue'
import { ElMessage } from 'element-plus'
import { getErrorMessage } from '@/services/account/httpClient.js'
import { imageApiService } from '@/services/account/imageApiService.js'
import { ALL_CATEGORY } from '@/services/editor/iconService.js'
import { useAuthStore } from '@/stores/auth.js'
import { normaliseImage, sortUploads, tagsOf, titleOfFile } from '@/components/resources/ResourceSelector/resourceSelection.js'

// `sourceTab` and `category`: the picker's refs of the tab and category shown;
// `choose(id, added)`: marks and hands over a record of the list.
export function useImageLibrary({ sourceTab, category, choose }) {
  const imageList = ref([])
  // The image library could not be reached when the list was asked for.
  const offline = ref(false)
  let turn = 0
  const currentTurn = () => turn
  const newTurn = () => { turn += 1 }

  async function loadImages() {
    const params = { page: 1, limit: 100, sort_by: 'created_at', sort_order: 'desc' }
    if (sourceTab.value === 'my') {
      const auth = useAuthStore()
      const user = auth.user ?? (await auth.loadUser())
      if (user?.id !== undefined && user?.id !== null) params.user_id = String(user.id)
    } else {
      params.is_public = true
    }
    offline.value = false
    try {
      const reply = await imageApiService.getImages(params, { quiet: true })
      if (!reply?.success) {
        ElMessage.error(reply?.message || '获取图片数据失败')
        return
      }
      imageList.value = (reply.data?.images ?? []).map(normaliseImage)
    } catch (error) {
      console.error('[ResourceSelector] 加载API图片数据失败:', error.message)
      imageList.value = []
      // no answer at all is a state of the library, shown in the list; an answer that refuses is told once
      if (error?.response) ElMessage.error(`获取图片数据失败: ${getErrorMessage(error)}`)
      else offline.value = true
    }
  }

  // Reloads the library, then marks and hands over the new record of the same turn.
  async function reloadAndChoose(image, asked) {
    await loadImages()
    if (asked === turn) choose(image.id, normaliseImage(image))
  }

  async function uploadFiles(files) {
    const asked = turn
    const { accepted, warnings } = sortUploads(files)
    for (const text of warnings) ElMessage.warning(text)
    if (!accepted.length) return
    const meta = (file) => ({
      title: titleOfFile(file.name),
      category: category.value !== ALL_CATEGORY ? category.value : '其他',
      visibility: 'private',
      description: ''
    })
    if (accepted.length === 1) {
      try {
        const image = await imageApiService.uploadImage(accepted[0], meta(accepted[0]))
        await reloadAndChoose(image, asked)
        ElMessage.success('图片上传成功')
      } catch (error) {
        ElMessage.error(`上传失败: ${error.message}`)
      }
      return
    }
    const uploaded = []
    let failed = 0
    for (const file of accepted) {
      try {
        uploaded.push(await imageApiService.uploadImage(file, meta(file)))
      } catch (error) {
        console.error(`上传 ${file.name} 失败:`, error.message)
        failed += 1
      }
    }
    if (uploaded.length) await reloadAndChoose(uploaded[0], asked)
    else await loadImages()
    if (failed === 0) ElMessage.success(`批量上传成功，共${uploaded.length}个文件`)
    else ElMessage.warning(`上传完成：成功${uploaded.length}个，失败${failed}个`)
  }

  // A picker form's entry goes to the library, its dialog closes, and the new image becomes the choice.
  async function addToLibrary(request, form, title, dialogOpen, success, failure) {
    const asked = turn
    try {
      const image = await request({
        title,
        category: form.category,
        visibility: form.visibility,
        description: '',
        tags: tagsOf(form.tags)
      })
      dialogOpen.value = false
      await reloadAndChoose(image, asked)
      ElMessage.success(success)
    } catch (error) {
      ElMessage.error(`${failure}: ${error.message}`)
    }
  }

  return { imageList, offline, currentTurn, newTurn, loadImages, uploadFiles, addToLibrary }
}
