// Signing out from the title bar or the profile is told the same way, once:
// the account service itself stays quiet about it.
import { ElMessage } from 'element-plus'

export async function signOut(auth) {
  await auth.logout()
  ElMessage.success('已安全退出')
}
